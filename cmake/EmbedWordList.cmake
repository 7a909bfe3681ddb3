# The BIP39 English list (data/bip39-english.txt) compiled into a binary, so that it needs no file
# at run time. The wallet's recovery phrase checks and the devnet build from this one copy.
#
# Included, it defines
#   orvan_embed_word_list(OUTPUT <file.cpp> NAMESPACE <ns> HEADER <header>)
# which generates a source defining `const std::array<std::string_view, 2048> kBip39English` in
# namespace <ns>, after including <header>, which must declare it there.
# Run with -P, it is that generation step.

if(CMAKE_SCRIPT_MODE_FILE)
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
  "// Generated from data/bip39-english.txt by cmake/EmbedWordList.cmake; do not edit.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace ${NAMESPACE} {\n\n"
  "const std::array<std::string_view, 2048> kBip39English = {\n${body}};\n\n"
  "} // namespace ${NAMESPACE}\n")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

function(orvan_embed_word_list)
  cmake_parse_arguments(W "" "OUTPUT;NAMESPACE;HEADER" "" ${ARGN})
  get_filename_component(list_file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../data/bip39-english.txt ABSOLUTE)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
  add_custom_command(
    OUTPUT ${W_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${list_file} -DOUTPUT=${W_OUTPUT}
            -DNAMESPACE=${W_NAMESPACE} -DHEADER=${W_HEADER} -P ${script}
    DEPENDS ${list_file} ${script}
    COMMENT "Embedding the BIP39 word list in ${W_NAMESPACE}"
    VERBATIM)
endfunction()
