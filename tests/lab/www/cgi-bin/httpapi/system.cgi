#!/bin/sh
# The CGI interface of a camera, as a script for a stock web server (lighttpd's or Apache's
# mod_cgi). A server that stands for several cameras names each one's MAC and serial in
# CAMERA_MAC and CAMERA_SERIAL.
printf 'Content-Type: text/plain\r\n\r\n'
case "$QUERY_STRING" in
  'svc=deviceInfo&action=gets')
    printf 'deviceName=Stock Server\r\nmodel=LT-1\r\nserialNumber=%s\r\nmacAddress=%s\r\n' \
      "${CAMERA_SERIAL:-LT0001}" "${CAMERA_MAC:-02:11:22:33:44:55}"
    printf 'firmwareVersion=1.4.69\r\nfirmwareReleasedDate=2023-01-01\r\n' ;;
  'svc=ipaddress&action=gets')
    printf 'addressingType=static\r\nsubnetMask=255.0.0.0\r\nDefaultGateway=127.0.0.1\r\n' ;;
  'svc=factoryReset&action=exec'|'svc=ipaddress&action=sets&'*)
    printf 'OK\r\n' ;;
  'svc=slowInfo&action=gets')
    # Written in two parts: the server has to send the answer before it knows its length.
    printf 'part=1\r\n'
    sleep 0.3
    printf 'part=2\r\n' ;;
  *)
    printf 'FAIL\r\n' ;;
esac
