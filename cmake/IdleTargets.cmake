# idle_module(NAME DIR DEPS...): a static library from every .cpp in DIR.
# One library per folder keeps a half-finished folder from breaking the others' builds.
function(idle_module name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE idle_warnings)
endfunction()

# idle_test_suite(NAME DIR DEPS...): one GoogleTest executable from every .cpp in DIR,
# each test case registered with ctest.
include(GoogleTest)
if(IDLEPARK_GTEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${IDLEPARK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
function(idle_test_suite name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE idle_test_common ${ARGN} GTest::gtest GTest::gtest_main idle_warnings)
  target_compile_definitions(${name} PRIVATE IDLEPARK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Tests expect the C locale's texts ("$1.5K") whatever locale the machine running them has.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ENVIRONMENT "IDLEPARK_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                                  ENVIRONMENT_MODIFICATION "LC_ALL=set:C")
endfunction()
