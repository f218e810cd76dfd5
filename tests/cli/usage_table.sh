#!/bin/bash
# The console program's answers to how it is called: each row runs the real program and
# checks its exit code and what it printed on standard output or standard error.
# Usage: usage_table.sh PROGRAM [RUNNER...]   (RUNNER: e.g. the Wine wrapper for the .exe)
set -u
program=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_DATA_HOME=$work XDG_CONFIG_HOME=$work
failures=0

# row EXIT STREAM PATTERN ARGS...: STREAM is out or err, PATTERN an extended regular expression.
row() {
  local want=$1 stream=$2 pattern=$3
  shift 3
  "$@" "$program" "${args[@]}" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  tr -d '\r' <"$work/$stream" >"$work/text"
  if [ "$got" -ne "$want" ] || ! grep -aqE -- "$pattern" "$work/text"; then
    echo "FAIL: quillimar ${args[*]}: exit $got (want $want), $stream lacks /$pattern/"
    echo "--- out"; cat "$work/out"; echo "--- err"; cat "$work/err"
    failures=$((failures + 1))
  fi
}
# The runner comes after the table's own fields.
case_() { local want=$1 stream=$2 pattern=$3; shift 3; args=("$@"); row "$want" "$stream" "$pattern" "${runner[@]}"; }
runner=("$@")

link='https://quillimar.example/qr#v=1&s=DIRECT-XY-Quillimar&p=0123456789abcdef&port=47575&k=00112233445566778899aabbccddeeff&n=K%C3%BCche&pc=1'

#     exit stream pattern                                              arguments
case_ 0 out '^usage: quillimar \[--language TAG\] COMMAND'             --help
case_ 0 out '^  code parse +Read a code link'                          --help
case_ 0 out '^  show-code +Show a code'                                help
case_ 0 out '^Usage: quillimar show-code \[OPTIONS\]'                  show-code --help
case_ 0 out '^  --send PATH'                                           show-code --help
case_ 0 out '^Usage: quillimar code parse \[OPTIONS\] TEXT'            code parse --help
case_ 2 err '^quillimar: give a command$'
case_ 2 err "^quillimar: unknown command 'frob' \(see 'quillimar --help'\)$"  frob
case_ 2 err "^quillimar: unknown command 'code frob'"                   code frob
case_ 2 err "^quillimar: unknown option '--frob' \(see 'quillimar show-code --help'\)$"  show-code --frob
case_ 2 err "^quillimar: unexpected argument 'two'"                     code parse one two
case_ 2 err '^quillimar: --peer: .*missing'                            use-code ABCD-EFGH --peer
case_ 2 err '^quillimar: --peer: takes an IPv4 address'                use-code ABCD-EFGH --peer 10.0
case_ 2 err '^quillimar: --text: .*missing'                            show-code --text
case_ 2 err '^quillimar: TEXT is required'                             code parse
case_ 2 err "^quillimar: 'code' needs one of its commands:$"           code
case_ 2 err '^  code make '                                            code
case_ 2 err '^quillimar: give a code link, a typed code or --picture'  use-code
case_ 2 err '^quillimar: unknown language "xx"'                        --language xx version
case_ 0 out '^Quillimar [0-9.]+ \(build [0-9]+\)$'                     version --language en
case_ 0 out '^libcrypto: OpenSSL 3\.[0-9]+'                              version
case_ 0 out '"n":"Küche"'                                              code parse "$link" --language=en
case_ 0 out '"typed":true'                                             --language en code parse -- acde-fh34
case_ 1 err '^quillimar: not a code$'                                  code parse -- --not-a-code
case_ 1 err '^quillimar: not a code$'                                  code parse 'https://quillimar.example/qr#'
case_ 1 err '^quillimar: the catalogue has no key "no_such_key"$'      catalogue show no_such_key
case_ 2 err '^quillimar: N must be a whole number'                     catalogue show core_files x
case_ 1 err "^quillimar: couldn't read .* as a picture$"                scan "$0"
case_ 1 err "^quillimar: couldn't read .* as a picture$"                use-code --picture "$0"
case_ 2 err '^quillimar: no such file or folder: /no/such/Küche.txt$'  show-code --send /no/such/Küche.txt

[ $failures -eq 0 ] && echo "every row as expected"
