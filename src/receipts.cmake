# Receipt printing: ESC/POS bytes, the rendered sections, the receipts and the paper settings.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
set(TILLORA_VENDOR_ADDRESS "www.tillora.app" CACHE STRING "Vendor line printed at the end of every receipt")
configure_file(${CMAKE_CURRENT_LIST_DIR}/receipts/receipt_build_config.h.in
  ${CMAKE_BINARY_DIR}/generated/receipts/receipt_build_config.h @ONLY)
file(GLOB TILLORA_RECEIPTS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/receipts/*.cpp)
add_library(tillora_receipts STATIC ${TILLORA_RECEIPTS_SOURCES})
target_include_directories(tillora_receipts PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tillora_receipts PUBLIC tillora_core Qt6::Gui)
