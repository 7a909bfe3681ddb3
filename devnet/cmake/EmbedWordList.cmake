# Turns the BIP39 word list into a C++ array so that the binary needs no file at run time.
# Usage: cmake -DINPUT=bip39-english.txt -DOUTPUT=Bip39Words.cpp -P EmbedWordList.cmake
file(STRINGS "${INPUT}" words)
list(LENGTH words count)
if(NOT count EQUAL 2048)
  message(FATAL_ERROR "${INPUT}: expected 2048 words, found ${count}")
endif()
set(body "")
foreach(word IN LISTS words)
  if(NOT word MATCHES "^[a-z]+$")
    message(FATAL_ERROR "${INPUT}: unexpected word '${word}'")
  endif()
  string(APPEND body "    \"${word}\",\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from devnet/bip39-english.txt by EmbedWordList.cmake; do not edit.\n"
"#include \"Bip39.h\"\n\n"
"namespace orvan::devnet {\n\n"
"const std::array<std::string_view, 2048> kBip39English = {\n${body}};\n\n"
"} // namespace orvan::devnet\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
