# The Debian package, made by CPack (scripts/package.sh): its name and version from the
# project, its library dependencies found by dpkg-shlibdeps from the executables.
set(CPACK_PACKAGE_NAME "zaldora-csv-import")
set(CPACK_PACKAGE_VENDOR "Zaldora CSV-Import")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CSV-Dateien in Zahlungsvorlagen für Zaldora umwandeln")
set(CPACK_PACKAGE_DESCRIPTION "Wandelt eine CSV-Datei in eine Vorlagendatei um, die die
Banking-Software Zaldora als Überweisungs- und Lastschriftvorlagen einliest:
im Fenster (zaldora-csv-import) mit Vorschau der Datei, oder ohne Fenster
mit dem Befehl zaldora-vorlagen.")
# Whoever builds the package for others names themselves here (-DCPACK_PACKAGE_CONTACT=...).
set(CPACK_PACKAGE_CONTACT "Zaldora CSV-Import <paket@zaldoracsvimport.invalid>"
  CACHE STRING "Maintainer of the Debian package: Name <address>")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and buttons speak German through Qt's translations, which no library brings;
# dpkg-shlibdeps adds the libraries to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
# The bank-code checks need the directory that comes with the library, not only the library.
if(KTOBLZCHECK_LIBRARY)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libktoblzcheck1v5")
endif()
# bash loads the completion of zaldora-vorlagen through bash-completion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
include(CPack)
