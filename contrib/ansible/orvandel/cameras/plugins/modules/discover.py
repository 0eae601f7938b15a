#!/usr/bin/python
# A site's discovery, run by orvandel-cli on the site host, returned as its inventory.

from __future__ import annotations

DOCUMENTATION = r'''
module: discover
short_description: Find the cameras on a site host's links and return the site's inventory
description:
  - Runs C(orvandel-cli discover --inventory -) on the site host and returns the inventory
    document as the fact C(orvandel_inventory) (format, version, host, collected, adapters,
    cameras).
  - Nothing is changed on any camera; the module never reports C(changed).
  - Camera credentials reach the tool as a netrc file of mode 0600 made for the run and
    removed after it, never on its command line.
options:
  cli: {description: The orvandel-cli program., type: str, default: orvandel-cli}
  protocol: {description: Which discovery., type: str, choices: [broadcast, onvif, all], default: all}
  full: {description: Also read every camera's firmware version over HTTP., type: bool, default: false}
  retry: {description: Broadcast passes (with range, attempts per address), 1 to 99., type: int}
  range: {description: "Probe FROM-TO[:PORT,...] over HTTP instead of broadcasting.", type: str}
  https: {description: Try HTTPS on 443 first., type: bool, default: false}
  allow_basic: {description: Send the password to cameras that take only Basic over plain HTTP., type: bool, default: false}
  login: {description: The account every camera gets unless credentials name it., type: str}
  password: {description: Its password., type: str}
  credentials:
    description: Accounts of single cameras (machine is a MAC or an IPv4 address).
    type: list
    elements: dict
  state_dir: {description: The tool's state folder (pinned HTTPS keys, authentication schemes)., type: path}
  timeout: {description: Seconds the whole run may take., type: int, default: 600}
'''

EXAMPLES = r'''
- name: Discover the site's cameras
  orvandel.cameras.discover:
    full: true
    login: camadm
    password: "{{ vault_camera_password }}"
'''

RETURN = r'''
ansible_facts:
  description: orvandel_inventory, the site's inventory document.
  returned: success
  type: dict
cameras:
  description: How many cameras were found.
  returned: success
  type: int
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.orvandel.cameras.plugins.module_utils.orvandel_cli import (
    DISCOVERY_ARGS, CliError, RunFolder, discovery_argv, parse_json, run_cli)


def main():
    module = AnsibleModule(argument_spec=DISCOVERY_ARGS, supports_check_mode=True)
    try:
        with RunFolder() as folder:
            argv = discovery_argv(module.params, folder)
            argv[1:1] = ['discover']
            argv += ['--inventory', '-']
            rc, out, err = run_cli(module.params, argv)
    except CliError as e:
        module.fail_json(msg=str(e))
    # 1: found, but some cameras refused the credentials or changed their HTTPS key: the
    # inventory stands, and the tool's words go out as warnings.
    if rc not in (0, 1):
        module.fail_json(msg='orvandel-cli discover failed (exit %d): %s' % (rc, err.strip()), rc=rc, stderr=err)
    try:
        inventory = parse_json(out, 'inventory document')
    except CliError as e:
        module.fail_json(msg=str(e), rc=rc, stderr=err)
    if not isinstance(inventory, dict) or not isinstance(inventory.get('cameras'), list):
        module.fail_json(msg='orvandel-cli printed no inventory document', rc=rc, stderr=err)
    warnings = [line for line in err.splitlines() if line.startswith('orvandel-cli: ')] if rc == 1 else []
    for w in warnings:
        module.warn(w)
    module.exit_json(changed=False, ansible_facts=dict(orvandel_inventory=inventory),
                     cameras=len(inventory['cameras']), rc=rc, stderr=err)


if __name__ == '__main__':
    main()
