# The workbook module: reading and writing .xlsx over QuaZip. A library of its own so that the fuzz
# build can take it without the rest of the services.
if(NOT TARGET QuaZip::QuaZip)
  find_package(QuaZip-Qt6 REQUIRED)
endif()
file(GLOB TILLORA_XLSX_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
add_library(tillora_xlsx STATIC ${TILLORA_XLSX_SOURCES})
target_include_directories(tillora_xlsx PUBLIC ${CMAKE_CURRENT_LIST_DIR}/../..)
target_link_libraries(tillora_xlsx PUBLIC tillora_utils kevra Qt6::Core PRIVATE QuaZip::QuaZip)
