# The macOS application bundle "Zaldora CSV-Import für Vorlagen.app": the window's program, the
# converter beside it in Contents/MacOS, and in Contents/Resources the account script, compiled
# from its source with osacompile, and the icon. Included from src/app on macOS only.
find_program(ZALDORA_OSACOMPILE osacompile REQUIRED)
find_program(ZALDORA_ICONUTIL iconutil REQUIRED)
find_program(ZALDORA_MACDEPLOYQT macdeployqt HINTS "${QT6_INSTALL_PREFIX}/bin" REQUIRED)

set(resources "${PROJECT_SOURCE_DIR}/resources")
set(script_source "${resources}/macos/Kontennamen ermitteln.applescript")
set(script "${CMAKE_CURRENT_BINARY_DIR}/Kontennamen ermitteln.scpt")
add_custom_command(
  OUTPUT "${script}"
  COMMAND "${ZALDORA_OSACOMPILE}" -o "${script}" "${script_source}"
  DEPENDS "${script_source}"
  VERBATIM)

# The icon: the PNGs under the names iconutil expects, then one .icns.
set(iconset "${CMAKE_CURRENT_BINARY_DIR}/zaldora-csv-import.iconset")
set(icon "${CMAKE_CURRENT_BINARY_DIR}/zaldora-csv-import.icns")
set(copies)
set(pngs)
foreach(entry IN ITEMS 16:16x16 32:16x16@2x 32:32x32 64:32x32@2x 128:128x128 256:128x128@2x
                       256:256x256 512:256x256@2x 512:512x512)
  string(REPLACE ":" ";" entry "${entry}")
  list(GET entry 0 size)
  list(GET entry 1 name)
  set(png "${resources}/icons/zaldora-csv-import-${size}.png")
  list(APPEND copies COMMAND "${CMAKE_COMMAND}" -E copy "${png}" "${iconset}/icon_${name}.png")
  list(APPEND pngs "${png}")
endforeach()
list(REMOVE_DUPLICATES pngs)
add_custom_command(
  OUTPUT "${icon}"
  COMMAND "${CMAKE_COMMAND}" -E rm -rf "${iconset}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${iconset}"
  ${copies}
  COMMAND "${ZALDORA_ICONUTIL}" -c icns -o "${icon}" "${iconset}"
  DEPENDS ${pngs}
  VERBATIM)

add_executable(zaldora_bundle MACOSX_BUNDLE main.cpp "${script}" "${icon}")
set_source_files_properties("${script}" "${icon}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
zaldora_program(zaldora_bundle app)
set_target_properties(zaldora_bundle PROPERTIES
  OUTPUT_NAME "${ZALDORA_BUNDLE_NAME}"
  MACOSX_BUNDLE_INFO_PLIST "${resources}/macos/Info.plist.in")

# The converter lies beside the window's program, so one bundle carries both.
add_dependencies(zaldora_bundle zaldora-vorlagen)
add_custom_command(TARGET zaldora_bundle POST_BUILD
  COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:zaldora-vorlagen>"
          "$<TARGET_BUNDLE_CONTENT_DIR:zaldora_bundle>/MacOS/zaldora-vorlagen"
  VERBATIM)

install(TARGETS zaldora_bundle BUNDLE DESTINATION .)
configure_file("${resources}/macos/deploy.cmake.in" "${CMAKE_CURRENT_BINARY_DIR}/deploy.cmake"
  @ONLY)
install(SCRIPT "${CMAKE_CURRENT_BINARY_DIR}/deploy.cmake")
