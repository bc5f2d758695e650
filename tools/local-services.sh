#!/usr/bin/env bash
# Starts and stops the local stand-ins of the online services, for the local
# run (tools/run-local.sh) and the end-to-end test, so that both point the
# program at them alike.
#   tools/local-services.sh start STATE_DIR PROGRAM_DIR LIFETIME_S [--offer-update]
#   tools/local-services.sh stop STATE_DIR
# "start" runs every stand-in on 127.0.0.1 on a free port (state, port, pid
# and log in STATE_DIR; the names started go to STATE_DIR/services.list),
# writes their addresses into [Hosts] of PROGRAM_DIR/Config.ini (keeping
# every other key and section) and writes what they simulate, one line each,
# to STATE_DIR/simulated.txt. "stop" stops them by their pids.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
fixturectl="/usr/bin/python3 $repo/tests/fixtures/fixturectl.py"
action=$1
state=$2

if [ "$action" = stop ]; then
  if [ -f "$state/services.list" ]; then
    while read -r name; do
      $fixturectl stop "$name" --state-dir "$state" || true
    done <"$state/services.list"
    rm -f "$state/services.list"
  fi
  exit 0
fi

program=$3
lifetime=$4
offer_update=${5:-}
mkdir -p "$state"
: >"$state/services.list"
: >"$state/simulated.txt"
hosts=()
port=
start_service() { # name; its port in $port
  echo "$1" >>"$state/services.list"
  $fixturectl start "$1" --state-dir "$state" --lifetime "$lifetime"
  port=$(cat "$state/$1.port")
}
simulated() {
  printf '%s\n' "$@" >>"$state/simulated.txt"
}

# --- the segmenting matting stand-in ------------------------------------------
# A classic segmentation (OpenCV grabCut; the face cascade for portraits)
# answers the cut-out requests; each reply is also kept in
# STATE_DIR/segmenting-replies.
start_service segmenting
matting_url="http://127.0.0.1:$port/snipvera/cutout.py"
hosts+=("Matting=$matting_url")
simulated "cut-outs come from a classic segmentation (OpenCV grabCut), not the real service:" \
          "  good on plain backgrounds, rough on cluttered ones; replies kept in $state/segmenting-replies"
# --- end of the segmenting matting stand-in -----------------------------------

# --- the account stand-in ------------------------------------------------------
# Its plain port is the client host (and the feedback pages' host), its TLS
# port the service host; its remote configuration names the matting
# stand-in, so cut-outs stay local once the configuration has answered.
SNIPVERA_ACCOUNT_MATTING_URL=$matting_url start_service account
hosts+=("Client=127.0.0.1:$port" "Feedback=127.0.0.1:$port"
        "Service=127.0.0.1:$(cat "$state/account.tlsport")")
simulated "login by phone: the code the account stand-in \"sends\" is printed in $state/account.log" \
          "login by QR code (or the QQ page): simulate the scan, then the page's next load logs in:" \
          "  curl -d '{\"page\":\"qr\"}' http://127.0.0.1:$port/__scan   (\"qq\" for the QQ page)" \
          "the service host's certificate is self-signed (Wine's Schannel accepts it)"
# --- end of the account stand-in -----------------------------------------------

# --- the statistics stand-in ---------------------------------------------------
start_service stat
hosts+=("Stat=127.0.0.1:$port")
simulated "usage statistics go to the statistics stand-in, which checks and keeps them"
# --- end of the statistics stand-in --------------------------------------------

# --- the update and toolbox stand-ins ------------------------------------------
# No update is offered unless asked for: the update stand-in's version is the
# build's own unless --offer-update.
if [ "$offer_update" != --offer-update ]; then
  SNIPVERA_UPDATE_VERSION=$(sed -n 's/^project(Snipvera VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  export SNIPVERA_UPDATE_VERSION
  simulated "no update is offered (tools/run-local.sh build --offer-update offers one)"
else
  simulated "an update is offered; its installer is a test program that only records that it ran"
fi
start_service update
hosts+=("Update=127.0.0.1:$port")
start_service toolbox
hosts+=("ToolSite=127.0.0.1:$port")
simulated "the toolbox holds test tools; their installers only record that they ran"
# --- end of the update and toolbox stand-ins -----------------------------------

/usr/bin/python3 "$here/write-ini.py" "$program/Config.ini" Hosts "${hosts[@]}"
