# The ways in: introduction, main menu, password screens, and the receive screen.
target_sources(orvan_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OnboardingScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PasswordEntryScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReceiveScreen.cpp
)
