# The NAT plug-ins are tested against the facilitator and tester of Tools/NetServices.
add_dependencies(${TEST_TARGET} zorva-netservices)
target_compile_definitions(${TEST_TARGET} PRIVATE ZORVA_NETSERVICES_PROGRAM="$<TARGET_FILE:zorva-netservices>")
