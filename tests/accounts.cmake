orvan_add_test(tst_accountscreens SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_accountscreens.cpp LIBS orvan_gui orvan_test_support)
