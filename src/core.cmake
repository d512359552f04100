# The records layer: record types, data access, settings, constants and the sale calculations, over the box store.
file(GLOB TILLORA_CORE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/models/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/db/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configs/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/constants/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calculations/*.cpp)
add_library(tillora_core STATIC ${TILLORA_CORE_SOURCES})
target_include_directories(tillora_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tillora_core PUBLIC kevra tillora_utils Qt6::Core)
