# Services under the screens: crash reporting, printing (and later http, sync).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network Bluetooth)
# The print spooler's client library; Debian's libcups2-dev ships no pkg-config file, so fall back
# to CMake's own finder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CUPS QUIET IMPORTED_TARGET cups)
if(CUPS_FOUND)
  set(TILLORA_CUPS_TARGET PkgConfig::CUPS)
else()
  find_package(Cups REQUIRED)
  set(TILLORA_CUPS_TARGET Cups::Cups)
endif()
set(TILLORA_CRASH_ENDPOINT "" CACHE STRING "Address crash reports are posted to; empty keeps them on disk")
set(TILLORA_CRASH_KEY "" CACHE STRING "Client key sent with crash reports")
configure_file(${CMAKE_CURRENT_LIST_DIR}/services/crash_reporter_config.h.in
  ${CMAKE_BINARY_DIR}/generated/services/crash_reporter_config.h @ONLY)
set(TILLORA_BACKOFFICE_URL "" CACHE STRING "HTTPS base address of the back office, ending in /v1; empty turns the upload off")
set(TILLORA_API_KEY "" CACHE STRING "API key sent to the back office")
set(TILLORA_FILE_HOST_URL "" CACHE STRING "HTTPS base address the store logo is downloaded from; empty turns the download off")
# Escaped for the C string literals of the generated header.
foreach(_var TILLORA_BACKOFFICE_URL TILLORA_API_KEY TILLORA_FILE_HOST_URL)
  string(REPLACE "\\" "\\\\" _escaped "${${_var}}")
  string(REPLACE "\"" "\\\"" _escaped "${_escaped}")
  set(${_var}_LITERAL "${_escaped}")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/services/back_office_build_config.h.in
  ${CMAKE_BINARY_DIR}/generated/services/back_office_build_config.h @ONLY)
file(GLOB TILLORA_SERVICES_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/services/*.cpp ${CMAKE_CURRENT_LIST_DIR}/services/*.h)
add_library(tillora_services STATIC ${TILLORA_SERVICES_SOURCES})
if(NOT TARGET tillora_xlsx)
  include(${CMAKE_CURRENT_LIST_DIR}/services/xlsx/xlsx.cmake)
endif()
target_include_directories(tillora_services PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tillora_services PUBLIC tillora_receipts tillora_core tillora_xlsx Qt6::Core Qt6::Network
  Qt6::Bluetooth PRIVATE ${TILLORA_CUPS_TARGET})
