# The same work as bench/arrays.dvk for tclsh; @COUNT@ is replaced by bench/arrays.sh.
set i 0
while {$i < @COUNT@} {
    set a($i) $i
    incr i
}
set i 0
set sum 0
while {$i < @COUNT@} {
    incr sum $a($i)
    incr i
}
puts "[array size a] elements, sum $sum"
