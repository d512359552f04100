# Services under the screens: crash reporting (and later http, sync, printing).
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Network)
set(TILLORA_CRASH_ENDPOINT "" CACHE STRING "Address crash reports are posted to; empty keeps them on disk")
set(TILLORA_CRASH_KEY "" CACHE STRING "Client key sent with crash reports")
configure_file(${CMAKE_CURRENT_LIST_DIR}/services/crash_reporter_config.h.in
  ${CMAKE_BINARY_DIR}/generated/services/crash_reporter_config.h @ONLY)
file(GLOB TILLORA_SERVICES_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/services/*.cpp ${CMAKE_CURRENT_LIST_DIR}/services/*.h)
add_library(tillora_services STATIC ${TILLORA_SERVICES_SOURCES})
target_include_directories(tillora_services PUBLIC ${CMAKE_CURRENT_LIST_DIR} PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(tillora_services PUBLIC tillora_receipts tillora_core Qt6::Core Qt6::Network)
