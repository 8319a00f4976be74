# packaging/Checksums.cmake: run by cpack after each generator (CPACK_POST_BUILD_SCRIPTS), when
# the new package (CPACK_PACKAGE_FILES) is made but not yet copied into the packages folder.
# Writes SHA256SUMS in that folder, in the form `sha256sum -c` reads: the new package and this
# version's other packages already there, so after the last generator it lists them all.
# Packages of other versions left in the folder are not listed.
set(folder ${CPACK_PACKAGE_DIRECTORY})
file(GLOB made_before
     ${folder}/halvrin-${CPACK_PACKAGE_VERSION}-windows.zip
     ${folder}/halvrin-convert_${CPACK_PACKAGE_VERSION}-*.deb)
set(names "")
# The new package first: an older copy of it in the folder is about to be replaced.
foreach(path IN LISTS CPACK_PACKAGE_FILES made_before)
    get_filename_component(name ${path} NAME)
    if(NOT name IN_LIST names)
        list(APPEND names ${name})
        file(SHA256 ${path} sum_of_${name})
    endif()
endforeach()
list(SORT names)
set(sums "")
foreach(name IN LISTS names)
    string(APPEND sums "${sum_of_${name}}  ${name}\n")
endforeach()
file(WRITE ${folder}/SHA256SUMS "${sums}")
