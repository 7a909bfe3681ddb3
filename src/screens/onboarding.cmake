# The ways in: introduction, main menu, password screens, and the receive screen.
qt_add_resources(ORVAN_ASSEST_SOURCES ${PROJECT_SOURCE_DIR}/assest/assest.qrc)
target_sources(orvan_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CreatePasswordScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MainMenuScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordEntryScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/FadeSlideEffect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/FilledCheckBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/ImageView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/ModalSpinner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/PageSwiper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/QrCodeView.cpp
  ${ORVAN_ASSEST_SOURCES}
)
# The receive screen draws its QR code with qrcodegen.
target_link_libraries(orvan_gui PUBLIC qrcodegencpp)
