// The process server's side of two links the kernel's lower layers ask through: the
// catalogue's library list (gnx/library_list.h: the server's m_Libraries) and the
// languages' registry (gnx/language_registry.h: classes of the server's libraries,
// databases and packages of the server). Both answer from the server the kernel state
// holds at the moment of the question, and nothing while it holds none.
#pragma once

namespace gnx {

// Installs both links. Whoever makes the process's server live (the start-up, once the
// system database's server is loaded or made) calls it; RemoveServerLinks takes them
// away again at teardown, before the server goes.
void InstallServerLinks();
void RemoveServerLinks();

}  // namespace gnx
