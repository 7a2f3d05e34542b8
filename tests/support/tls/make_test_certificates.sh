#!/bin/bash
# Makes the TLS files of the tests (test-only: the keys are public, here in the repository). Run once; the files are
# committed, so that the tests need no openssl and no time to make keys. Every certificate but the two that are
# out of date on purpose is valid from 2020 to 2120.
#
#   ca.pem                      the tests' certificate authority (its key is thrown away)
#   service.pem, service.key    EC P-256, issued by ca.pem for 127.0.0.1 and localhost
#   service-rsa.pem/.key        the same with an RSA key
#   self-signed.pem/.key        for 127.0.0.1 and localhost, issued by itself
#   other-name.pem/.key         issued by ca.pem for elsewhere.example only
#   expired.pem/.key            issued by ca.pem for 127.0.0.1, valid in 2001 only
#   not-yet-valid.pem/.key      issued by ca.pem for 127.0.0.1, valid from 2090
#   service-passphrase.key      service.key under the passphrase "test"
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=20200101000000Z
end=21200101000000Z
local_names="IP:127.0.0.1,DNS:localhost"

ec_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

# A certificate: its name, its key file, its subject alt names, its validity (openssl ca dates, YYYYMMDDHHMMSSZ)
# and its issuer: "ca" (issued by ca.pem), "self" (by its own key), or "authority" (ca.pem itself).
issue() {
    local name=$1 key=$2 names=$3 from=$4 to=$5 issuer=$6
    mkdir -p "$work/ca"
    : > "$work/ca/index.txt"
    cat > "$work/ca.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $work/ca/index.txt
new_certs_dir = $work/ca
rand_serial = yes
default_md = sha256
policy = anything
copy_extensions = none
unique_subject = no
[anything]
organizationName = optional
commonName = supplied
[authority]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
[leaf]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = ${names:-DNS:unused}
CNF
    local subject signing
    case $issuer in
    authority)
        subject="/O=Flottaxis tests/CN=Flottaxis test CA"
        signing=(-extensions authority -selfsign -keyfile "$key") ;;
    self)
        subject="/CN=127.0.0.1"
        signing=(-extensions leaf -selfsign -keyfile "$key") ;;
    ca)
        local first=${names%%,*}
        subject="/CN=${first#*:}"
        signing=(-extensions leaf -cert ca.pem -keyfile "$work/ca.key") ;;
    esac
    openssl req -new -key "$key" -subj "$subject" -out "$work/$name.csr"
    openssl ca -batch -config "$work/ca.cnf" "${signing[@]}" -startdate "$from" -enddate "$to" \
        -in "$work/$name.csr" -out "$work/$name.full" 2>/dev/null
    openssl x509 -in "$work/$name.full" -out "$name.pem"
}

ec_key "$work/ca.key"
issue ca "$work/ca.key" "" $start $end authority
ec_key service.key
issue service service.key "$local_names" $start $end ca
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out service-rsa.key 2>/dev/null
issue service-rsa service-rsa.key "$local_names" $start $end ca
ec_key other-name.key
issue other-name other-name.key "DNS:elsewhere.example" $start $end ca
ec_key expired.key
issue expired expired.key "$local_names" 20010101000000Z 20011231000000Z ca
ec_key not-yet-valid.key
issue not-yet-valid not-yet-valid.key "$local_names" 20900101000000Z 21900101000000Z ca
ec_key self-signed.key
issue self-signed self-signed.key "$local_names" $start $end self
openssl pkey -in service.key -aes-256-cbc -passout pass:test -out service-passphrase.key
chmod 0644 ./*.pem ./*.key
