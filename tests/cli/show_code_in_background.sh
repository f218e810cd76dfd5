# Sourced by the session scripts: starts "$program" showing a code in $work/a, saving into
# $work/downloads, with the show_options array's options if set, and sets shower_pid and code
# (the code link it printed).
HOME=$work/a XDG_DATA_HOME=$work/a XDG_CONFIG_HOME=$work/a "$program" --language en show-code \
  --download-dir "$work/downloads" ${show_options[@]+"${show_options[@]}"} >"$work/a/out" 2>"$work/a/err" </dev/null &
shower_pid=$!
for _ in $(seq 100); do
  grep -aq '^Waiting for the other device' "$work/a/out" && break
  sleep 0.1
done
code=$(grep -a '^https://' "$work/a/out" | head -1)
[ -n "$code" ] || { echo "no code shown:"; cat "$work/a/out"; exit 1; }
