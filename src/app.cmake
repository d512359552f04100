# The program itself: start-up, the application root and the embedded assets.
find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Widgets Svg)

# Drawings, fonts and the brand colour, usable by screens and by off-screen rendering alike
# (QtGui only). The screens library links it so shared controls can draw the currency signs.
add_library(tillora_assets STATIC
  ${CMAKE_CURRENT_LIST_DIR}/app/assets.cpp ${CMAKE_CURRENT_LIST_DIR}/app/assets.h
  ${CMAKE_CURRENT_LIST_DIR}/app/brand_theme.h
  ${CMAKE_CURRENT_LIST_DIR}/app/currency_glyphs.cpp ${CMAKE_CURRENT_LIST_DIR}/app/currency_glyphs.h
  ${PROJECT_SOURCE_DIR}/assets/assets.qrc)
set_target_properties(tillora_assets PROPERTIES AUTORCC ON)
target_include_directories(tillora_assets PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tillora_assets PUBLIC Qt6::Gui Qt6::Svg)
target_link_libraries(tillora_ui PUBLIC tillora_assets)

# The application root and start-up helpers, kept in a library so the tests can build them too.
file(GLOB TILLORA_SHELL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/app/*.cpp ${CMAKE_CURRENT_LIST_DIR}/app/*.h)
get_target_property(TILLORA_ASSETS_SOURCES tillora_assets SOURCES)
list(REMOVE_ITEM TILLORA_SHELL_SOURCES ${TILLORA_ASSETS_SOURCES})
add_library(tillora_shell STATIC ${TILLORA_SHELL_SOURCES})
target_link_libraries(tillora_shell PUBLIC tillora_ui tillora_services tillora_assets Qt6::Widgets)

add_executable(tillora ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set_target_properties(tillora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_compile_definitions(tillora PRIVATE TILLORA_VERSION="${PROJECT_VERSION}")
target_link_libraries(tillora PRIVATE tillora_shell)

# Draws assets/images/top-logo.png; run by hand when the logo changes:
#   cmake --build BUILD --target tillora-make-logo && BUILD/tillora-make-logo assets/images/top-logo.png
add_executable(tillora-make-logo EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/tools/logo/make_logo.cpp)
target_include_directories(tillora-make-logo PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tillora-make-logo PRIVATE Qt6::Gui)
