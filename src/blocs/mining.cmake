# Mining node control: child programs, the port clean-up, the mining controller and its stored state.
add_library(orvan_mining STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProcessCubit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessCubit.h
  ${CMAKE_CURRENT_LIST_DIR}/ProcessManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProcessState.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/Paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../platform/PortCleaner.cpp
)
target_link_libraries(orvan_mining PUBLIC orvan_core)
target_link_libraries(orvan_gui PUBLIC orvan_mining)
