# Screens, their controls and the controllers (Qt Widgets), over the records layer.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Svg Charts)
include(${CMAKE_CURRENT_LIST_DIR}/services.cmake)
file(GLOB_RECURSE TILLORA_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/controllers/*.cpp ${CMAKE_CURRENT_LIST_DIR}/controllers/*.h
  ${CMAKE_CURRENT_LIST_DIR}/components/*.cpp ${CMAKE_CURRENT_LIST_DIR}/components/*.h
  ${CMAKE_CURRENT_LIST_DIR}/screens/*.cpp ${CMAKE_CURRENT_LIST_DIR}/screens/*.h)
add_library(tillora_ui STATIC ${TILLORA_UI_SOURCES})
target_include_directories(tillora_ui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tillora_ui PUBLIC tillora_core Qt6::Widgets Qt6::Svg Qt6::Charts)
target_link_libraries(tillora_ui PUBLIC tillora_services)
