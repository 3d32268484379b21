# The same string building in tclsh, for comparison: COUNT appends, then the length. With
# a second argument "proc" the loop runs inside a procedure (compiled, local variables).
set count [lindex $argv 0]
if {[lindex $argv 1] eq "proc"} {
    proc build {count} {
        set s ""
        for {set i 0} {$i < $count} {incr i} {append s abcdefghij}
        return [string length $s]
    }
    puts [build $count]
} else {
    set s ""
    set i 0
    while {$i < $count} {
        append s abcdefghij
        incr i
    }
    puts [string length $s]
}
