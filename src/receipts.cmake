# Receipt printing: ESC/POS bytes and the paper settings of the print path.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui)
file(GLOB TILLORA_RECEIPTS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/receipts/*.cpp)
add_library(tillora_receipts STATIC ${TILLORA_RECEIPTS_SOURCES})
target_include_directories(tillora_receipts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tillora_receipts PUBLIC tillora_core Qt6::Gui)
