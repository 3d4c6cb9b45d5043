# One static library per module: every .cpp beside the module's headers.
# av_module(NAME [RECURSE] DEPS dep1 dep2 ...) defines target av_<NAME>, links
# its dependencies publicly and records the module in AV_MODULES (in order).
# RECURSE takes the .cpp files of all the module's sub-folders too.
function(av_module name)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
         ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  endif()
  add_library(av_${name} STATIC ${sources})
  target_include_directories(av_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  foreach(dep IN LISTS ARG_DEPS)
    if(TARGET av_${dep})
      target_link_libraries(av_${name} PUBLIC av_${dep})
    elseif(dep MATCHES "^[a-z]+$")
      # A module of ours: it must come earlier in the module order. A module
      # whose folder does not exist yet is simply not linked.
      if(EXISTS ${PROJECT_SOURCE_DIR}/src/${dep}/CMakeLists.txt)
        message(FATAL_ERROR "module ${name} depends on ${dep}, which comes later")
      endif()
    else()
      target_link_libraries(av_${name} PUBLIC ${dep})
    endif()
  endforeach()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(av_${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY AV_MODULES av_${name})
endfunction()

# Everything built so far, for tests, benchmarks and fuzz targets.
function(av_all_modules out)
  get_property(mods GLOBAL PROPERTY AV_MODULES)
  set(${out} ${mods} PARENT_SCOPE)
endfunction()
