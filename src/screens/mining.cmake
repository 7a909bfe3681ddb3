# The mining dashboard's terminal list and its look.
target_sources(orvan_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TerminalModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/MiningStyle.cpp
)
