# zaldora_library(<folder> [WIDGETS] SOURCES <file>... [IMPORTS <folder>...])
#
# One static library per folder of src/, called zaldora_<folder>, linked to the folders it
# imports. Its sources reach headers as "<folder>/File.h" only through include roots in the
# build tree, one per folder, each holding a link to that one source folder: a library is
# compiled with its own root and those of the folders it imports, directly or through them,
# and no others. So an include that runs back up does not compile, and a call does not link.
# Only a library marked WIDGETS gets Qt Widgets.
function(zaldora_library folder)
  cmake_parse_arguments(ARG "WIDGETS" "" "SOURCES;IMPORTS" ${ARGN})
  set(name zaldora_${folder})
  add_library(${name} STATIC ${ARG_SOURCES})
  set(root "${CMAKE_BINARY_DIR}/include_roots/${folder}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
  set(roots "${root}")
  foreach(import IN LISTS ARG_IMPORTS)
    if(NOT TARGET zaldora_${import})
      message(FATAL_ERROR "${folder} imports ${import}, which is not made before it")
    endif()
    get_target_property(import_roots zaldora_${import} ZALDORA_INCLUDE_ROOTS)
    list(APPEND roots ${import_roots})
  endforeach()
  list(REMOVE_DUPLICATES roots)
  set_target_properties(${name} PROPERTIES ZALDORA_INCLUDE_ROOTS "${roots}")
  target_include_directories(${name} PRIVATE ${roots})
  list(TRANSFORM ARG_IMPORTS PREPEND zaldora_)
  target_link_libraries(${name} PUBLIC Qt6::Core ${ARG_IMPORTS} PRIVATE zaldora_options)
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  if(ARG_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# zaldora_program(<target> <folder>): an executable whose main() lives in <folder> beside its
# library, linked to it and seeing the headers it sees.
function(zaldora_program target folder)
  get_target_property(roots zaldora_${folder} ZALDORA_INCLUDE_ROOTS)
  target_include_directories(${target} PRIVATE ${roots})
  target_link_libraries(${target} PRIVATE zaldora_${folder} zaldora_options)
endfunction()
