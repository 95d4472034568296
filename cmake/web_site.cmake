# Writes the page beside the built game (cmake -DSITE=... -DSOURCE=... -P web_site.cmake): the page,
# its script, manifest and icons as they are, and the service worker with a cache name made from
# the build's files, so a new build replaces what phones keep.
foreach(f index.html bravada_page.js manifest.webmanifest icon-192.png icon-512.png)
  configure_file("${SOURCE}/${f}" "${SITE}/${f}" COPYONLY)
endforeach()
set(stamp "")
foreach(f bravada.js bravada.wasm bravada.data index.html bravada_page.js manifest.webmanifest)
  file(SHA256 "${SITE}/${f}" h)
  string(APPEND stamp "${h}")
endforeach()
string(SHA256 BUILD "${stamp}")
string(SUBSTRING "${BUILD}" 0 16 BUILD)
configure_file("${SOURCE}/sw.js.in" "${SITE}/sw.js" @ONLY)
