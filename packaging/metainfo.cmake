# Writes the AppStream metainfo from com.domivo.Domivo.metainfo.xml.in. Included by the build, and run
# on its own by the tests (cmake -DDOMIVO_SCREENSHOT_URL=... -DDOMIVO_METAINFO_OUT=... -P).
# Screenshots are listed only when DOMIVO_SCREENSHOT_URL names where the pictures of
# `make screenshots` are published: a software centre fetches them, and AppStream accepts only
# http(s) addresses for them.
set(DOMIVO_METAINFO_SCREENSHOTS "")
if(DOMIVO_SCREENSHOT_URL)
  if(NOT DOMIVO_SCREENSHOT_URL MATCHES "^https://")
    message(FATAL_ERROR "DOMIVO_SCREENSHOT_URL must be an https:// address")
  endif()
  string(REGEX REPLACE "/+$" "" shot_base "${DOMIVO_SCREENSHOT_URL}")
  # Files of `make screenshots` (1280 x 860): the first is the software centre's main picture.
  set(shots
    "home-light-1280|Properties with their lessee counts and expected revenue"
    "property-detail-light-1280|A property's lessees with rent status and days left"
    "lessee-details-light-1280|A lessee's contact details and lease dates"
    "home-dark-1280|The dark theme")
  set(block "  <screenshots>\n")
  set(type "default")
  foreach(shot IN LISTS shots)
    string(REPLACE "|" ";" parts "${shot}")
    list(GET parts 0 file)
    list(GET parts 1 caption)
    string(APPEND block "    <screenshot type=\"${type}\">\n"
      "      <caption>${caption}</caption>\n"
      "      <image type=\"source\" width=\"1280\" height=\"860\">${shot_base}/${file}.png</image>\n"
      "    </screenshot>\n")
    set(type "extra")
  endforeach()
  string(APPEND block "  </screenshots>")
  set(DOMIVO_METAINFO_SCREENSHOTS "${block}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/com.domivo.Domivo.metainfo.xml.in ${DOMIVO_METAINFO_OUT} @ONLY)
