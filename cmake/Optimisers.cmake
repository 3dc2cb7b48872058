# The stand-ins of the external optimiser programs (sim/optimisers/): the shared analysis in one
# library, one small main per program. "roomopt.exe" and "lowopt.exe" carry the names the
# deployment copies and the calibration pages start; "roomfit" is the cloud stand-in's worker.
# All three land in the stand-in tools folder, build/sim-tools/Korvan/Roomfit/, laid out as the
# installation below a program-tools root is, so that `orv4 --sim` takes "sim-tools" of its data
# folder (beside it in the build tree, share/orv4 installed) as its program-tools root and deploys
# them as it deploys the real ones. The tests know the folder itself as ORV_SIM_TOOLS_DIR.
set(ORV_SIM_TOOLS_ROOT ${CMAKE_BINARY_DIR}/sim-tools)
set(ORV_SIM_TOOLS_DIR ${ORV_SIM_TOOLS_ROOT}/Korvan/Roomfit)

file(GLOB ORV_OPTIMISER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/optimisers/*.cpp)
add_library(orv_optimisers STATIC ${ORV_OPTIMISER_SOURCES})
target_include_directories(orv_optimisers PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(orv_optimisers PUBLIC orv_core PRIVATE orv_warnings)

foreach(program roomopt lowopt roomfit)
    add_executable(optimiser_${program} ${CMAKE_SOURCE_DIR}/sim/optimisers/main/${program}.cpp)
    target_link_libraries(optimiser_${program} PRIVATE orv_optimisers orv_warnings)
    set_target_properties(optimiser_${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORV_SIM_TOOLS_DIR})
endforeach()
set_target_properties(optimiser_roomopt PROPERTIES OUTPUT_NAME roomopt.exe)
set_target_properties(optimiser_lowopt PROPERTIES OUTPUT_NAME lowopt.exe)
set_target_properties(optimiser_roomfit PROPERTIES OUTPUT_NAME roomfit)
add_custom_target(optimisers DEPENDS optimiser_roomopt optimiser_lowopt optimiser_roomfit)

if(TARGET orv_tests)
    target_compile_definitions(orv_tests PRIVATE ORV_SIM_TOOLS_DIR="${ORV_SIM_TOOLS_DIR}")
    target_link_libraries(orv_tests PRIVATE orv_optimisers)
    add_dependencies(orv_tests optimisers)
endif()
if(TARGET orv4)
    add_dependencies(orv4 optimisers)
endif()

# The cloud stand-in's calibration service computes its results with the stand-ins' own code.
target_link_libraries(orv_sim PUBLIC orv_optimisers)
