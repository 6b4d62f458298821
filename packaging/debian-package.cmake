# `make package`: a Debian package of what `cmake --install` installs, through CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME domivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Domivo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rent book for landlords")
set(CPACK_PACKAGE_DESCRIPTION
  "Domivo keeps the properties a landlord lets (houses, apartments, vehicles), their lessees "
  "and lease dates, and tells which rents are overdue or due soon, with a daily desktop "
  "reminder. The package holds the desktop program and its companion server, which runs as a "
  "systemd user service for a landlord who keeps the data on this computer.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(DOMIVO_PACKAGE_MAINTAINER "Domivo <packages@domivo.invalid>" CACHE STRING
  "The package's Maintainer field")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DOMIVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # domivo_1.0.0_amd64.deb
# Installed with DESTDIR set to CPack's staging folder and the prefix /usr, as a distribution
# package installs: the units are written for the prefix in force at install time, which
# without DESTDIR would include the staging folder.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

# Libraries come from dpkg-shlibdeps; these are what it cannot see: the QML modules the screens
# import (loaded by path), the platform plugins, libsecret (QtKeychain opens it at run time) and
# a Secret Service or KWallet to keep the login in.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(DOMIVO_RUNTIME_PACKAGES
  qml6-module-qtquick
  qml6-module-qtquick-window
  qml6-module-qtquick-controls
  qml6-module-qtquick-templates
  qml6-module-qtquick-layouts
  qml6-module-qtqml-models
  qml6-module-qtqml-workerscript
  # The save dialog of the export, and the folder list of its drawn form (no platform dialog).
  qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel
  # The standard folder locations of the drawn save dialog.
  qml6-module-qt-labs-platform
  qt6-qpa-plugins
  libsecret-1-0
  "gnome-keyring | libkf5wallet-bin | keepassxc")
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS ${DOMIVO_RUNTIME_PACKAGES})
# The user units reach the session bus (notifications, keyring) through the user bus; the
# program runs natively on Wayland with the Wayland platform plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-user-session, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
