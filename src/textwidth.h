// How many columns of a terminal a text takes: UTF-8 read character by
// character, East Asian wide characters two columns, combining marks none.
// A byte that is no part of a valid UTF-8 sequence (a tag in a DOS code
// page) takes one column, as such bytes do on the consoles that show them.
#ifndef MORVIL_TEXTWIDTH_H
#define MORVIL_TEXTWIDTH_H

#include <cstddef>
#include <string>
#include <string_view>

size_t displaywidth(std::string_view text);

// text as it may go to a terminal: each control character (C0, DEL, and
// C1 written in UTF-8) shown as '?', so that a tag or path from the disk
// cannot move the cursor, recolour the screen or send the terminal a
// command. Other bytes stay as they are.
std::string printable(std::string_view text);

#endif
