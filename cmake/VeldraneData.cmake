# The rule that packs a folder of data sources with the data packer (`packer`, a target or a
# program) into `data_folder` and the files beside the program into `beside_folder`. The packer
# names what it read and made in a dependency file beside `stamp`, the rule's output: every file
# and folder of the sources (a folder changes when a source in it is added, removed or renamed),
# the system fonts it wraps, and the files it made, so that the data is packed again whenever a
# source changes, comes or goes, and whenever a packed file (or the whole data folder) is removed.
function(veldrane_pack_data_rule packer sources data_folder beside_folder stamp)
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${packer} --depfile "${stamp}.d" "${stamp}" "${sources}" "${data_folder}" "${beside_folder}"
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS ${packer}
    DEPFILE "${stamp}.d"
    COMMENT "Packing the data folder"
    VERBATIM)
endfunction()
