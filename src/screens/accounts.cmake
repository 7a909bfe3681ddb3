# Creating and restoring a wallet.
target_sources(orvan_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CreateWalletScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoadWalletScreen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/FlowLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/PageSlide.cpp
)
