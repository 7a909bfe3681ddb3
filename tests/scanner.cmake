orvan_add_test(tst_qrscanner SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_qrscanner.cpp GUI LIBS orvan_gui qrcodegencpp)
