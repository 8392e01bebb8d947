#!/usr/bin/env bash
# Makes the test certificate authority used by the download tests and writes
# it into ca/ beside this script. Its outputs are committed; run it again only
# to change them. Everything here is for loopback tests and trusts nothing else.
#
#   roots.pem          the trusted root list (the test root)
#   roots-damaged.pem  a spare root, a damaged block, then the test root
#   roots-garbage.pem  one damaged block and nothing else
#   localhost.*        leaf for "localhost" signed by the test root (P-256 key)
#   localhost-rsa.*    the same with an RSA key, for the suites that need one
#   expired.*          the same name, validity 2000-2001
#   notyet.*           the same name, validity from 2090
#   wrongname.*        leaf for "wrong-name.invalid" signed by the test root
#   unknownroot.*      leaf for "localhost" signed by a root that is in no list
#   ffdhe2048.pem      the standard 2048-bit finite-field group, for DHE suites
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/ca"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
cd "$work"

newkey() {
  case "$1" in
    *-rsa.key) openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null ;;
    *) openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null ;;
  esac
}

# ca_config <name> <extensions section> <dns name>: the database and settings of one signing
ca_config() {
  mkdir -p "db-$1"
  : > "db-$1/index.txt"
  openssl rand -hex 8 > "db-$1/serial"
  cat > "$1.cnf" <<CNF
[ca]
default_ca = test
[test]
database = db-$1/index.txt
serial = db-$1/serial
new_certs_dir = db-$1
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
x509_extensions = $2
[anything]
O = optional
CN = supplied
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment,keyAgreement
extendedKeyUsage = serverAuth
subjectAltName = DNS:$3
CNF
}

# root <name> <subject>: self-signed, valid 2000-2100 whatever the clock says
root() {
  newkey "$1.key"
  openssl req -new -key "$1.key" -subj "/O=Veltane Test/CN=$2" -out "$1.csr"
  ca_config "$1" root none
  openssl ca -batch -notext -selfsign -config "$1.cnf" -keyfile "$1.key" \
    -startdate 20000101000000Z -enddate 21000101000000Z -in "$1.csr" -out "$1.pem" 2>/dev/null
}

# leaf <name> <dns name> <signing root> <not before> <not after>
leaf() {
  newkey "$1.key"
  openssl req -new -key "$1.key" -subj "/O=Veltane Test/CN=$2" -out "$1.csr"
  ca_config "$1" leaf "$2"
  openssl ca -batch -notext -config "$1.cnf" -cert "$3.pem" -keyfile "$3.key" \
    -startdate "$4" -enddate "$5" -in "$1.csr" -out "$1.pem" 2>/dev/null
}

root root "Veltane Test Root"
root spare "Veltane Spare Root"
root stray "Veltane Stray Root"

always_from=20000101000000Z
always_to=21000101000000Z
leaf localhost localhost root $always_from $always_to
leaf localhost-rsa localhost root $always_from $always_to
leaf expired localhost root 20000101000000Z 20010101000000Z
leaf notyet localhost root 20900101000000Z $always_to
leaf wrongname wrong-name.invalid root $always_from $always_to
leaf unknownroot localhost stray $always_from $always_to

# A block whose base64 body is damaged in the middle: the parser skips it.
damaged() {
  sed -n '2,4p' spare.pem
  echo 'This!is*not(base64)at~all'
  sed -n '6,$p' spare.pem | sed '$d'
}

cp root.pem "$out/roots.pem"
{
  cat spare.pem
  echo '-----BEGIN CERTIFICATE-----'
  damaged
  echo '-----END CERTIFICATE-----'
  cat root.pem
} > "$out/roots-damaged.pem"
{
  echo '-----BEGIN CERTIFICATE-----'
  damaged
  echo '-----END CERTIFICATE-----'
} > "$out/roots-garbage.pem"
for name in localhost localhost-rsa expired notyet wrongname unknownroot; do
  cp "$name.pem" "$out/$name.pem"
  cp "$name.key" "$out/$name.key"
done
openssl genpkey -genparam -algorithm DH -pkeyopt dh_param:ffdhe2048 -out "$out/ffdhe2048.pem"
echo "test CA written to $out"
