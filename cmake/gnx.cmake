# Shared build rules of the deliverables.
#
# Every library folder has include/ (public headers), src/ and tests/. Sources are
# collected from src/ so that adding a file needs no edit here; tests/*.cpp become the
# library's single GoogleTest binary.

# gnx_library(<target> DEPS <targets...> [PRIVATE_DEPS <libs...>])
function(gnx_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  add_library(${target} SHARED ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  # Undefined symbols are link errors, not surprises at dlopen time.
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
  gnx_image_version(${target})
endfunction()

# The image version every module carries in a note (read by the library catalogue).
set(GNX_IMAGE_VERSION_MAJOR 1)
set(GNX_IMAGE_VERSION_MINOR 0)

# gnx_image_version(<target>): adds the version note to a library or the program.
function(gnx_image_version target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/image_version.c)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/image_version.c TARGET_DIRECTORY ${target} PROPERTIES
    COMPILE_DEFINITIONS "GNX_IMAGE_VERSION_MAJOR=${GNX_IMAGE_VERSION_MAJOR};GNX_IMAGE_VERSION_MINOR=${GNX_IMAGE_VERSION_MINOR}")
endfunction()

# The libraries whose classes a test kernel registers by default: a library of the
# catalogue's table registers itself.
set(GNX_CATALOGUED_LIBRARIES GNXGraphics GNXGeoObject GNXGraph GNXForms)
# The deliverables a test kernel's program folder holds (gnx_prompts: the voice prompts
# of resources/CMakeLists.txt).
set(GNX_DELIVERABLES GNXSystem GNXKernel GNXGraphics GNXGeoObject GNXGraph GNXForms QuorlanApp QuorlanPDA gnx_prompts)

# gnx_tests(<library> [DEPS <extra targets...>]
#           [KERNEL_LIBRARIES <catalogue names...>] [KERNEL_MODULES <module targets...>])
# Builds <library>_tests from tests/*.cpp when there are any, registered with CTest.
# With kernel_testing among DEPS, the test kernel's template program folder is made
# once per build (gnx/testing/program_folder.h): KERNEL_LIBRARIES are the libraries
# whose classes it registers (by default <library>.dll for a catalogued library),
# KERNEL_MODULES further modules linked into the folder.
function(gnx_tests library)
  if(NOT GNX_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;KERNEL_LIBRARIES;KERNEL_MODULES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${library}_tests)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src
                                               ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${library} platform_testing ${ARG_DEPS}
                                          GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if("kernel_testing" IN_LIST ARG_DEPS)
    gnx_kernel_template(${target} ${library} "${ARG_KERNEL_LIBRARIES}" "${ARG_KERNEL_MODULES}")
  endif()
  # The limit finds a hung test only: the slowest (two hundred tool switches, the
  # guidance drive) take near 100 s when the whole suite runs on a loaded machine.
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "GNX_BUILD_PROGRAM_FOLDER=${GNX_PROGRAM_FOLDER}" TIMEOUT 300
               LABELS ${library})
endfunction()

# gnx_concurrent_test(<name> <test target> <gtest filter> <label>): a CTest case that
# runs the filtered cases of <test target> in 16 processes at once, each within 90 s:
# tests that start fresh processes on a folder must not hang when the machine is busy.
function(gnx_concurrent_test name target filter label)
  if(NOT GNX_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND gnx_concurrent_runs 16 90 $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "GNX_BUILD_PROGRAM_FOLDER=${GNX_PROGRAM_FOLDER}"
                                          TIMEOUT 180 LABELS ${label} PROCESSORS 4)
endfunction()

# gnx_kernel_template(<test target> <library> <libraries> <modules>): the rule that
# makes <test target>'s template folder (templates/<test target> beside the binary) by
# running gnx_kernel_template; remade whenever a deliverable or a module is rebuilt.
function(gnx_kernel_template target library libraries modules)
  if(NOT libraries AND library IN_LIST GNX_CATALOGUED_LIBRARIES)
    set(libraries ${library}.dll)
  endif()
  set(folder ${CMAKE_BINARY_DIR}/tests/templates/${target})
  set(arguments)
  foreach(module IN LISTS modules)
    list(APPEND arguments --module $<TARGET_FILE:${module}>)
  endforeach()
  foreach(name IN LISTS libraries)
    list(APPEND arguments --library ${name})
  endforeach()
  add_custom_command(
    OUTPUT ${folder}.stamp
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            $<TARGET_FILE:gnx_kernel_template> ${folder} ${GNX_PROGRAM_FOLDER} ${arguments}
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}.stamp
    DEPENDS gnx_kernel_template ${GNX_DELIVERABLES} ${modules}
    COMMENT "Making the test kernel's program folder for ${target}"
    VERBATIM)
  add_custom_target(${target}_template DEPENDS ${folder}.stamp)
  add_dependencies(${target} ${target}_template)
endfunction()

# gnx_resources(<target> <script>)
# Compiles a resource script (tools/rc/include/rc/compiler.h gives the format) into a
# table linked into target and registered when the module loads.
function(gnx_resources target script)
  get_filename_component(script ${script} ABSOLUTE)
  get_filename_component(name ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_resources.c)
  add_custom_command(
    OUTPUT ${out}
    COMMAND gnxrc ${script} ${out} ${out}.d
    DEPENDS gnxrc ${script}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${name} of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# gnx_program_resources(<target>): the program's resources (resources/QuorlanPDA) and
# its command pictures converted from the icon theme (tools/CMakeLists.txt).
function(gnx_program_resources target)
  gnx_resources(${target} ${PROJECT_SOURCE_DIR}/resources/QuorlanPDA/QuorlanPDA.rc)
  gnx_resources(${target} ${GNX_THEME_PICTURES}/icons.rc)
  add_dependencies(${target} gnx_theme_pictures)
endfunction()
