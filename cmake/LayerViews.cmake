# A library's include path is a folder of links (build/layers/<library>/<path> → <path>), one per
# folder it may include, so that a header of a library it must not see is not found.
set(GF_LAYER_VIEWS ${PROJECT_BINARY_DIR}/layers)

# build/layers/<view>/<path> → the source folder <path>, for each path given.
function(gf_layer_view view)
  foreach(path ${ARGN})
    get_filename_component(parent ${GF_LAYER_VIEWS}/${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(REMOVE ${GF_LAYER_VIEWS}/${view}/${path})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${GF_LAYER_VIEWS}/${view}/${path} SYMBOLIC)
  endforeach()
endfunction()

