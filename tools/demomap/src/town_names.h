// The names the demo town's generator gives out, each "Russian;Ukrainian;English":
// people's names in the genitive (streets and lanes named after someone), feminine
// adjectives (streets named after what they lead to or what grew there), and the
// names of the avenues, highways, districts, settlements and places.
#pragma once

#include <cstddef>

namespace demomap {

// Three forms of one word: Russian, Ukrainian, English (transliterated).
struct TNameForms {
  // The part before the first semicolon once the planner has joined the forms, which LanguagePart
  // returns for language 0. No form may hold a semicolon itself, since that would shift the parts
  // after it, and none may be null, since the planner builds strings straight from these pointers.
  const char16_t* ru;
  // The part for language 1. From "Садовая улица;Садова вулиця;Sadova Street" LanguagePart skips
  // one semicolon and stops at the next, giving "Садова вулиця".
  const char16_t* uk;
  // The part for language 2, after the second semicolon. It spells out the Ukrainian form, not the
  // Russian one, so "Гоголя" gives "Hoholia"; the planner adds the English word after it, as in
  // "Street" or "Lane".
  const char16_t* en;
};

// NextPerson hands these out in order through one counter, first to the radial streets, then to
// the dead-end lanes, and starts again after the 48th. Inserting or moving an entry therefore
// renames the streets that draw after it. The type word goes in front in Russian and Ukrainian,
// "улица Гоголя", but behind in English, "Hoholia Street", so an entry must read well in both
// places. Some Russian forms do not change in the genitive while the Ukrainian ones do: "Франко"
// beside "Франка".
inline constexpr TNameForms kPeople[] = {
    {u"Шевченко", u"Шевченка", u"Shevchenka"},       {u"Франко", u"Франка", u"Franka"},
    {u"Леси Украинки", u"Лесі Українки", u"Lesi Ukrainky"}, {u"Котляревского", u"Котляревського", u"Kotliarevskoho"},
    {u"Сковороды", u"Сковороди", u"Skovorody"},       {u"Гоголя", u"Гоголя", u"Hoholia"},
    {u"Пушкина", u"Пушкіна", u"Pushkina"},           {u"Коцюбинского", u"Коцюбинського", u"Kotsiubynskoho"},
    {u"Грушевского", u"Грушевського", u"Hrushevskoho"}, {u"Хмельницкого", u"Хмельницького", u"Khmelnytskoho"},
    {u"Сагайдачного", u"Сагайдачного", u"Sahaidachnoho"}, {u"Богуна", u"Богуна", u"Bohuna"},
    {u"Сирко", u"Сірка", u"Sirka"},                   {u"Лысенко", u"Лисенка", u"Lysenka"},
    {u"Стуса", u"Стуса", u"Stusa"},                   {u"Довженко", u"Довженка", u"Dovzhenka"},
    {u"Вернадского", u"Вернадського", u"Vernadskoho"}, {u"Королёва", u"Корольова", u"Korolova"},
    {u"Гагарина", u"Гагаріна", u"Haharina"},         {u"Тычины", u"Тичини", u"Tychyny"},
    {u"Рыльского", u"Рильського", u"Rylskoho"},       {u"Сосюры", u"Сосюри", u"Sosiury"},
    {u"Кропивницкого", u"Кропивницького", u"Kropyvnytskoho"}, {u"Заньковецкой", u"Заньковецької", u"Zankovetskoi"},
    {u"Марка Вовчка", u"Марка Вовчка", u"Marka Vovchka"}, {u"Олеся", u"Олеся", u"Olesia"},
    {u"Стефаника", u"Стефаника", u"Stefanyka"},       {u"Чайковского", u"Чайковського", u"Chaikovskoho"},
    {u"Лермонтова", u"Лермонтова", u"Lermontova"},   {u"Чехова", u"Чехова", u"Chekhova"},
    {u"Пирогова", u"Пирогова", u"Pyrohova"},         {u"Мечникова", u"Мечникова", u"Mechnykova"},
    {u"Ломоносова", u"Ломоносова", u"Lomonosova"},   {u"Драгоманова", u"Драгоманова", u"Drahomanova"},
    {u"Антоновича", u"Антоновича", u"Antonovycha"},   {u"Мирного", u"Мирного", u"Myrnoho"},
    {u"Кобылянской", u"Кобилянської", u"Kobylianskoi"}, {u"Винниченко", u"Винниченка", u"Vynnychenka"},
    {u"Бойчука", u"Бойчука", u"Boichuka"},           {u"Архипенко", u"Архипенка", u"Arkhypenka"},
    {u"Гонты", u"Гонти", u"Honty"},                   {u"Полуботка", u"Полуботка", u"Polubotka"},
    {u"Выговского", u"Виговського", u"Vyhovskoho"},   {u"Мазепы", u"Мазепи", u"Mazepy"},
    {u"Квитки", u"Квітки", u"Kvitky"},               {u"Глинки", u"Глінки", u"Hlinky"},
    {u"Толстого", u"Толстого", u"Tolstoho"},         {u"Гончара", u"Гончара", u"Honchara"},
};

// Feminine because StreetName puts "улица" and "вулиця" after them. The rings inside and outside
// the town's ring road draw first, then the villages take 30 more, five each, from the same
// counter. That is more than the 48 entries, so names do come round again: draw 48 (from 0) is 48
// % 48 = 0, "Садовая" once more. Zones then gives the streets that share a name a zone to tell
// them apart.
inline constexpr TNameForms kAdjectives[] = {
    {u"Садовая", u"Садова", u"Sadova"},         {u"Лесная", u"Лісова", u"Lisova"},
    {u"Луговая", u"Лугова", u"Luhova"},         {u"Полевая", u"Польова", u"Polova"},
    {u"Речная", u"Річкова", u"Richkova"},       {u"Озёрная", u"Озерна", u"Ozerna"},
    {u"Вишнёвая", u"Вишнева", u"Vyshneva"},     {u"Яблоневая", u"Яблунева", u"Yabluneva"},
    {u"Липовая", u"Липова", u"Lypova"},         {u"Берёзовая", u"Березова", u"Berezova"},
    {u"Сосновая", u"Соснова", u"Sosnova"},      {u"Дубовая", u"Дубова", u"Dubova"},
    {u"Кленовая", u"Кленова", u"Klenova"},      {u"Каштановая", u"Каштанова", u"Kashtanova"},
    {u"Тополиная", u"Тополина", u"Topolyna"},   {u"Калиновая", u"Калинова", u"Kalynova"},
    {u"Солнечная", u"Сонячна", u"Soniachna"},   {u"Тихая", u"Тиха", u"Tykha"},
    {u"Весенняя", u"Весняна", u"Vesniana"},     {u"Светлая", u"Світла", u"Svitla"},
    {u"Мирная", u"Мирна", u"Myrna"},            {u"Новая", u"Нова", u"Nova"},
    {u"Старая", u"Стара", u"Stara"},            {u"Школьная", u"Шкільна", u"Shkilna"},
    {u"Почтовая", u"Поштова", u"Poshtova"},     {u"Базарная", u"Базарна", u"Bazarna"},
    {u"Соборная", u"Соборна", u"Soborna"},      {u"Церковная", u"Церковна", u"Tserkovna"},
    {u"Мельничная", u"Млинова", u"Mlynova"},    {u"Кузнечная", u"Ковальська", u"Kovalska"},
    {u"Гончарная", u"Гончарна", u"Honcharna"},  {u"Ткацкая", u"Ткацька", u"Tkatska"},
    {u"Купеческая", u"Купецька", u"Kupetska"},  {u"Казацкая", u"Козацька", u"Kozatska"},
    {u"Степная", u"Степова", u"Stepova"},       {u"Зелёная", u"Зелена", u"Zelena"},
    {u"Цветочная", u"Квіткова", u"Kvitkova"},   {u"Ягодная", u"Ягідна", u"Yahidna"},
    {u"Ореховая", u"Горіхова", u"Horikhova"},   {u"Виноградная", u"Виноградна", u"Vynohradna"},
    {u"Пасечная", u"Пасічна", u"Pasichna"},     {u"Хуторская", u"Хутірська", u"Khutirska"},
    {u"Родниковая", u"Джерельна", u"Dzherelna"}, {u"Набережная", u"Набережна", u"Naberezhna"},
    {u"Прудовая", u"Ставкова", u"Stavkova"},    {u"Песчаная", u"Піщана", u"Pishchana"},
    {u"Гранитная", u"Гранітна", u"Hranitna"},   {u"Кирпичная", u"Цегляна", u"Tsehliana"},
};

// The streets of the industrial district.
inline constexpr TNameForms kIndustrial[] = {
    {u"Заводская", u"Заводська", u"Zavodska"},     {u"Промышленная", u"Промислова", u"Promyslova"},
    {u"Складская", u"Складська", u"Skladska"},     {u"Литейная", u"Ливарна", u"Lyvarna"},
    {u"Транспортная", u"Транспортна", u"Transportna"}, {u"Деповская", u"Депівська", u"Depivska"},
    {u"Элеваторная", u"Елеваторна", u"Elevatorna"}, {u"Товарная", u"Товарна", u"Tovarna"},
    {u"Котельная", u"Котельна", u"Kotelna"},       {u"Механическая", u"Механічна", u"Mekhanichna"},
};

// The avenues inside the ring road, from the north clockwise, and the highways they
// become beyond it.
inline constexpr TNameForms kAvenues[] = {
    {u"Свободы", u"Свободи", u"Svobody"},         {u"Мира", u"Миру", u"Myru"},
    {u"Независимости", u"Незалежності", u"Nezalezhnosti"}, {u"Победы", u"Перемоги", u"Peremohy"},
    {u"Героев", u"Героїв", u"Heroiv"},            {u"Науки", u"Науки", u"Nauky"},
    {u"Металлургов", u"Металургів", u"Metalurhiv"}, {u"Молодёжи", u"Молоді", u"Molodi"},
};
// Neuter, to agree with "шоссе" and "шосе". Radials picks the entry by direction / 4 without
// wrapping, with directions 0 to 28 in steps of 4, so there must be eight entries, in the same
// order as kAvenues. Direction 8, due east, takes index 2 in both: the avenue "Nezalezhnosti" goes
// on beyond the ring road as "Kharkivske Highway".
inline constexpr TNameForms kHighways[] = {
    {u"Вокзальное", u"Вокзальне", u"Vokzalne"},     {u"Сумское", u"Сумське", u"Sumske"},
    {u"Харьковское", u"Харківське", u"Kharkivske"}, {u"Полтавское", u"Полтавське", u"Poltavske"},
    {u"Кременчугское", u"Кременчуцьке", u"Kremenchutske"}, {u"Уманское", u"Уманське", u"Umanske"},
    {u"Житомирское", u"Житомирське", u"Zhytomyrske"}, {u"Киевское", u"Київське", u"Kyivske"},
};

}  // namespace demomap
