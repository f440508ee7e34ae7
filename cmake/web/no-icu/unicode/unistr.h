#pragma once
// The browser build carries no ICU (TSUBARO_TAG_FILTER=OFF): the tag filter's header names
// ICU's string type for members that web/TagFilterWithoutIcu.cpp leaves empty.
namespace icu {
class UnicodeString {};
}  // namespace icu
