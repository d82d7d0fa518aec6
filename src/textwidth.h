// How many columns of a terminal a text takes: UTF-8 read character by
// character, East Asian wide characters two columns, combining marks none.
// A byte that is no part of a valid UTF-8 sequence (a tag in a DOS code
// page) takes one column, as such bytes do on the consoles that show them.
#ifndef MORVIL_TEXTWIDTH_H
#define MORVIL_TEXTWIDTH_H

#include <cstddef>
#include <string_view>

size_t displaywidth(std::string_view text);

#endif
