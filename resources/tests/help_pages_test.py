#!/usr/bin/env python3
"""The help pages of the program folder, as a browser shows them.

Every page of help/ru, help/uk and help/en is opened in a headless Chromium (all of
them in one run: a frame page holds each in a frame of its own and reads what the
browser made of it once it has loaded). A page passes when the browser read it as
UTF-8 and laid out its text, every picture decoded, every link and picture names a
file that exists, and the page is in its folder's language: its lang attribute, and
its text in that language's script (Latin only in English; mostly Cyrillic in Russian
and Ukrainian, with letters that only Ukrainian has in uk and only Russian has in ru).
The three folders hold the same pages, and among them every page the program opens
(the help file names in the application's sources).

Usage: help_pages_test.py <chromium> <help folder> <application sources>
"""

import html
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

LANGUAGES = ("ru", "uk", "en")
CYRILLIC = re.compile(r"[\u0400-\u04FF]")
LATIN = re.compile(r"[A-Za-z]")
ONLY_UKRAINIAN = set("іїєґІЇЄҐ")
ONLY_RUSSIAN = set("ыэъёЫЭЪЁ")
# Less than this many characters of laid-out text is no page.
MIN_TEXT = 200

FRAME_SCRIPT = """
const pages = %s;
const results = {};
let left = pages.length;
function done() {
  const out = document.createElement('pre');
  out.id = 'results';
  out.textContent = JSON.stringify(results);
  document.body.appendChild(out);
}
pages.forEach((page, i) => {
  const frame = document.createElement('iframe');
  frame.width = 800;
  frame.height = 600;
  frame.onload = () => {
    const d = frame.contentDocument;
    results[page] = d === null ? null : {
      lang: d.documentElement.getAttribute('lang'),
      charset: d.characterSet,
      title: d.title,
      text: d.body ? d.body.innerText : '',
      images: [...d.images].map(img => ({src: img.src, decoded: img.complete && img.naturalWidth > 0})),
      links: [...d.querySelectorAll('a[href]')].map(a => a.href),
    };
    if (--left === 0) done();
  };
  frame.src = page;
  document.body.appendChild(frame);
});
"""


def page_names(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".htm"))


def pages_the_program_opens(sources):
    """Every "help\\quorNNN.htm" (or with '/') that the application names."""
    found = set()
    for root, _, files in os.walk(sources):
        for name in files:
            if not name.endswith((".cpp", ".h")) or "tests" in root.split(os.sep):
                continue
            with open(os.path.join(root, name), encoding="utf-8") as f:
                found.update(re.findall(r'help(?:\\\\|/)(quor\d+\.htm)', f.read()))
    return found


def render(chromium, urls, scratch):
    frame = os.path.join(scratch, "frames.html")
    with open(frame, "w", encoding="utf-8") as f:
        f.write("<!DOCTYPE html><html><body><script>%s</script></body></html>"
                % (FRAME_SCRIPT % json.dumps(urls)))
    command = [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
               "--user-data-dir=" + os.path.join(scratch, "profile"),
               "--allow-file-access-from-files", "--dump-dom", "file://" + frame]
    # The browser keeps everything it writes in the scratch folder, never in the user's home.
    environment = dict(os.environ, HOME=scratch)
    done = subprocess.run(command, capture_output=True, text=True, timeout=240, env=environment)
    match = re.search(r'<pre id="results">(.*?)</pre>', done.stdout, re.S)
    if done.returncode != 0 or not match:
        raise SystemExit("chromium gave no results (exit %d):\n%s" % (done.returncode, done.stderr[-2000:]))
    return json.loads(html.unescape(match.group(1)))


def local_file(url):
    """The file a file:// URL names (without its fragment), or None for another scheme."""
    parts = urllib.parse.urlsplit(url)
    if parts.scheme != "file":
        return None
    return urllib.request.url2pathname(parts.path)


def language_faults(language, text):
    faults = []
    cyrillic = CYRILLIC.findall(text)
    latin = LATIN.findall(text)
    letters = set(cyrillic)
    if language == "en":
        if cyrillic:
            faults.append("Cyrillic letters in an English page: %s" % "".join(sorted(letters))[:40])
        return faults
    if len(cyrillic) < 4 * len(latin):
        faults.append("mostly not Cyrillic: %d Cyrillic, %d Latin letters" % (len(cyrillic), len(latin)))
    own, other = (ONLY_UKRAINIAN, ONLY_RUSSIAN) if language == "uk" else (ONLY_RUSSIAN, ONLY_UKRAINIAN)
    if not letters & own:
        faults.append("none of the letters only %s has (%s)" % (language, "".join(sorted(own))))
    if letters & other:
        faults.append("letters of the other language: %s" % "".join(sorted(letters & other)))
    return faults


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    chromium, help_folder, sources = sys.argv[1:]
    help_folder = os.path.abspath(help_folder)
    program_folder = os.path.dirname(help_folder)
    faults = []

    def in_program_folder(target):
        return target is not None and os.path.isfile(target) and \
            os.path.commonpath([program_folder, os.path.abspath(target)]) == program_folder

    names = {language: page_names(os.path.join(help_folder, language)) for language in LANGUAGES}
    for language in LANGUAGES[1:]:
        if names[language] != names[LANGUAGES[0]]:
            faults.append("help/%s holds %s, help/%s %s" % (language, names[language], LANGUAGES[0], names[LANGUAGES[0]]))
    opened = pages_the_program_opens(sources)
    if "quor210.htm" not in opened:
        faults.append("the sources name no help/quor210.htm: the search for the program's pages is broken")
    for language in LANGUAGES:
        for page in sorted(opened - set(names[language])):
            faults.append("help/%s/%s: the program opens it, the folder lacks it" % (language, page))

    urls = {}
    for language in LANGUAGES:
        for name in names[language]:
            path = os.path.join(help_folder, language, name)
            urls[urllib.parse.urljoin("file:", urllib.request.pathname2url(path))] = (language, name)
    with tempfile.TemporaryDirectory() as scratch:
        results = render(chromium, sorted(urls), scratch)

    for url, (language, name) in sorted(urls.items(), key=lambda item: item[1]):
        where = "help/%s/%s" % (language, name)
        page = results.get(url)
        if page is None:
            faults.append("%s: the browser did not load it" % where)
            continue
        if page["lang"] != language:
            faults.append("%s: lang is %r" % (where, page["lang"]))
        if page["charset"] != "UTF-8":
            faults.append("%s: read as %s" % (where, page["charset"]))
        if not page["title"].strip():
            faults.append("%s: no title" % where)
        if len(page["text"].strip()) < MIN_TEXT:
            faults.append("%s: only %d characters of text laid out" % (where, len(page["text"].strip())))
        faults += ["%s: %s" % (where, f) for f in language_faults(language, page["title"] + "\n" + page["text"])]
        for image in page["images"]:
            target = local_file(image["src"])
            if not in_program_folder(target):
                faults.append("%s: picture %s is no file of the program folder" % (where, image["src"]))
            elif not image["decoded"]:
                faults.append("%s: picture %s did not decode" % (where, image["src"]))
        for link in page["links"]:
            if not in_program_folder(local_file(link)):
                faults.append("%s: link %s is no file of the program folder" % (where, link))

    for fault in faults:
        print(fault)
    print("%d pages, %d faults" % (len(urls), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
