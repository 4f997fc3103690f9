// Built by the layering test: a target that links the text library reaches its headers.
#include "text/cadastral_number.hpp"

bool morwick_layering_allowed(const char* text) { return morwick::is_well_formed_cadastral_number(text); }
