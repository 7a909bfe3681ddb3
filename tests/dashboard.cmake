# The mining dashboard, driven through the real window with stand-in child programs on PATH.
orvan_add_test(tst_miningdashboard SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_miningdashboard.cpp LIBS orvan_gui orvan_test_support)
target_compile_definitions(tst_miningdashboard PRIVATE ORVAN_MINING_STANDINS="${CMAKE_CURRENT_LIST_DIR}/mining")
