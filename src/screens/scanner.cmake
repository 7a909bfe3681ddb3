# QR scanner screen: camera frames through the ZXing QR reader.
find_package(Qt6 6.4 REQUIRED COMPONENTS Multimedia)
find_package(ZXing REQUIRED)

target_sources(orvan_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/QRScannerScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QRScannerScreen.h
  ${CMAKE_CURRENT_LIST_DIR}/QrDecoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QrDecoder.h
)
target_link_libraries(orvan_gui PUBLIC Qt6::Multimedia ZXing::ZXing)
