# Mining node control. The suites run real child programs: stand-in scripts from tests/mining/
# are put first on PATH by the tests themselves.
set(ORVAN_MINING_STANDINS "${CMAKE_CURRENT_LIST_DIR}/mining")

orvan_add_test(tst_portcleaner SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_portcleaner.cpp LIBS orvan_mining)
orvan_add_test(tst_processmanager SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_processmanager.cpp LIBS orvan_mining)
orvan_add_test(tst_processcubit SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_processcubit.cpp LIBS orvan_mining)
foreach(suite tst_processmanager tst_processcubit)
  target_compile_definitions(${suite} PRIVATE ORVAN_MINING_STANDINS="${ORVAN_MINING_STANDINS}")
endforeach()

