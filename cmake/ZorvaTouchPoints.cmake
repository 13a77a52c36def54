# A test program that runs the touch-point tool (Tools/TouchPoints) as a
# program: it is built first and its path given as ZORVA_TOUCHPOINTS_PROGRAM
# (empty when the build has no such tool, so the tests fail and say so).
function(zorva_use_touchpoints_program target)
  set(program "")
  if(TARGET zorva-touchpoints)
    add_dependencies(${target} zorva-touchpoints)
    set(program "$<TARGET_FILE:zorva-touchpoints>")
  endif()
  target_compile_definitions(${target} PRIVATE ZORVA_TOUCHPOINTS_PROGRAM="${program}")
endfunction()
