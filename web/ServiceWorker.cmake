# Writes OUTPUT (sw.js) from TEMPLATE for the page's FILES in DIR: the list
# the worker keeps, and a digest of their contents that names its cache.
#   cmake -DDIR=... -DFILES=a;b -DTEMPLATE=sw.js.in -DOUTPUT=sw.js -P ServiceWorker.cmake
set(digests "")
set(quoted "")
foreach(file ${FILES})
  file(SHA256 ${DIR}/${file} digest)
  string(APPEND digests "${file} ${digest}\n")
  list(APPEND quoted "'${file}'")
endforeach()
string(SHA256 CORVALITH_PAGE_DIGEST "${digests}")
string(SUBSTRING ${CORVALITH_PAGE_DIGEST} 0 16 CORVALITH_PAGE_DIGEST)
list(JOIN quoted ", " CORVALITH_PAGE_FILES)
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
