#!/usr/bin/python3
# -*- coding: utf-8 -*-
# Ansible module around `tarvex-cli apply --json`: one unit per task, so a bench of units is one
# inventory host per unit and Ansible's forks run them side by side.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: tarvex_unit
short_description: Apply a configuration file to a Tarvex power-supply alert unit
description:
  - Runs C(tarvex-cli apply FILE --json) against one unit on a serial line of the managed host,
    or behind a terminal server that the managed host reaches over the network.
  - The unit's configuration is validated, read, and only what differs is written, then read
    back and verified, so a second run with the same configuration changes nothing.
  - In check mode C(--check) is added; the unit is only read, and the module reports what would
    change.
  - "With C(--diff) each changed item shows as one line C(path: value), values written as JSON."
author:
  - Tarvex Configurator developers
requirements:
  - C(tarvex-cli) on the managed host, with access to the unit's serial device (usually
    membership of the C(dialout) group), or a network path to its terminal server.
options:
  config:
    description:
      - The configuration, in the C(tarvex-config) format version 1.
      - A string is the path of a configuration file on the managed host.
      - A dictionary is the configuration itself; it is written to a temporary file on the
        managed host, which is removed afterwards.
    type: raw
    required: true
  device:
    description:
      - The unit's serial device on the managed host, or its network address, passed as
        C(--device).
      - Prefer stable names such as C(/dev/serial/by-path/...), so that each inventory host
        keeps its unit across re-plugging.
      - A unit behind a terminal server (ser2net, a console server) is C(rfc2217://HOST:PORT)
        (Telnet with the COM-PORT option; the line is set to 9600 8N1) or C(tcp://HOST:PORT)
        (raw TCP; the server owns the line settings). HOST is a name, an IPv4 address or an
        IPv6 address in brackets. C(?delay=MS) after the port gives the network's round trip
        where it cannot be measured (behind a proxy).
      - Through SSH (host key checked, keys from the agent or the SSH config),
        C(?via=[USER@]SSHHOST[:SSHPORT]) after the port makes the TCP connection from the SSH
        host (C(rfc2217://127.0.0.1:4001?via=admin@site12.example.net)), and
        C(ssh://[USER@]HOST[:PORT]) is a console server's SSH port (C(ssh://admin:port05@console)).
        C(TARVEX_SSH_COMMAND) in the environment replaces C(ssh).
      - When left out, C(tarvex-cli) takes C(TARVEX_DEVICE) from the environment or scans the
        host's serial ports, and fails if several units answer.
    type: str
  executable:
    description:
      - The C(tarvex-cli) program to run, a name looked up in C(PATH) or a path.
    type: str
    default: tarvex-cli
  trace:
    description:
      - A file on the managed host to which every exchange with the unit is appended (C(--trace)).
    type: path
  reply_wait:
    description:
      - For tests against simulated units only. The reply wait of each exchange in
        milliseconds, passed as C(--reply-wait). A real unit needs the default of 200 ms.
    type: int
  backup:
    description:
      - Keeps the unit's configuration file on the controller before anything is written, as
        the I(backup) option of Ansible's network modules does. The file is byte for byte what
        C(tarvex-cli read -o) writes, read before the apply, and readable by its owner only.
        See I(backup_options).
      - When that read fails the task fails and nothing is written to the unit.
      - In check mode the unit is not read for it and nothing is kept.
    type: bool
    default: false
  backup_options:
    description:
      - Where I(backup) keeps the file.
    type: dict
    suboptions:
      dir_path:
        description:
          - The folder on the controller, made when missing (readable by its owner only).
            Default C(backup) beside the playbook, or beside the role.
        type: path
      filename:
        description:
          - The file's name. Default C(HOSTNAME_config.YYYY-MM-DD@HH:MM:SS), the inventory
            host's name and the time of the backup.
        type: str
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
notes:
  - One task talks to one unit. Give each unit its own inventory host with
    C(ansible_connection=local) and its own I(device), and run with enough forks; see the
    example playbook C(provision-bench.yml).
  - "Units behind terminal servers need no SSH and no C(tarvex-cli) at the sites: run the task
    on the controller (C(connection: local)) with each host's address as I(device), see the
    example playbook C(provision-sites.yml)."
  - A serial device can be held by one program at a time; two hosts naming the same device fail
    with a busy port. A terminal server's port serves one client at a time, so two hosts naming
    the same address fail the same way.
"""

EXAMPLES = r"""
- name: Apply the site configuration from a file on the managed host
  tarvex_unit:
    config: /etc/tarvex/site.json
    device: /dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0

- name: Apply a configuration given inline, tracing the exchanges
  tarvex_unit:
    device: /dev/ttyUSB0
    trace: /var/log/tarvex-unit0.trace
    config:
      format: tarvex-config
      version: 1
      phones:
        numbers: ["9800000000", "9811111111"]
        test: "9899999999"
      events:
        power1_off_to_on: { enabled: true, message: "Power 1 is back" }
        power1_on_to_off: { enabled: true, message: "Power 1 is off" }

- name: Apply a file to a unit behind a terminal server, from the controller
  tarvex_unit:
    config: /etc/tarvex/site.json
    device: rfc2217://site-17.example.net:4001
  delegate_to: localhost

- name: Apply a file, keeping the unit's earlier configuration on the controller first
  tarvex_unit:
    config: /etc/tarvex/site.json
    device: /dev/ttyUSB0
    backup: true
    backup_options:
      dir_path: /srv/tarvex-backups
      filename: "{{ inventory_hostname }}-before.json"

- name: Apply a file kept on the controller to a unit of a remote PC
  tarvex_unit:
    config: "{{ lookup('file', 'site.json') | from_json }}"
    device: "{{ device }}"
"""

RETURN = r"""
changed:
  description: Whether something was written to the unit (in check mode, would be written).
  returned: always
  type: bool
changes:
  description: Each item that differs between the unit and the configuration.
  returned: when tarvex-cli printed a result document
  type: list
  elements: dict
  contains:
    path:
      description: The item, for example C(phones.numbers[1]) or C(events.test.message).
      type: str
    before:
      description: The unit's value before the run (string, bool or integer).
      type: raw
    after:
      description: The configuration's value (string, bool or integer).
      type: raw
  sample: [{"path": "phones.numbers[1]", "before": "0000000000", "after": "9811111111"}]
verified:
  description: Whether every written item read back as written.
  returned: when tarvex-cli printed a result document
  type: bool
device:
  description: The device that tarvex-cli talked to.
  returned: when tarvex-cli printed a result document
  type: str
  sample: /dev/ttyUSB0
identity:
  description: The identity the unit answered with.
  returned: when tarvex-cli printed a result document
  type: str
  sample: KTX-210
exchanges:
  description: How many commands were exchanged with the unit.
  returned: when tarvex-cli printed a result document
  type: int
elapsed_ms:
  description: How long tarvex-cli took, in milliseconds.
  returned: when tarvex-cli printed a result document
  type: int
error:
  description: Why the run failed, as tarvex-cli reported it.
  returned: failure
  type: dict
  contains:
    kind:
      description: The kind of failure, for example C(no-unit), C(lost-line), C(invalid-file).
      type: str
    message:
      description: What went wrong, in words.
      type: str
  sample: {"kind": "no-unit", "message": "No unit answered on /dev/ttyUSB0.", "device": "/dev/ttyUSB0"}
rc:
  description: The exit code of tarvex-cli (0 done, 3 written but still differing, 65 invalid
    configuration, 69 no unit, 74 line lost, 75 port busy, 77 permission denied, ...).
  returned: always
  type: int
cmd:
  description: The command line that was run.
  returned: always
  type: list
  elements: str
backup_path:
  description: The file on the controller that I(backup) wrote.
  returned: when I(backup) is set, outside check mode
  type: str
  sample: /srv/tarvex-backups/bench-unit1-before.json
stderr:
  description: The diagnostics tarvex-cli printed. Its warnings, such as a unit whose identity
    differs from the configuration's, are also passed on as Ansible warnings.
  returned: always
  type: str
"""

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.tarvex_cli import (BACKUP_ARGUMENTS, UNIT_ARGUMENTS, executable_path,
                                             fail_unless_ok, read_unit, run_json, unit_options)

# Fields of the result document handed back to the play as they are.
DOCUMENT_FIELDS = ("changes", "verified", "device", "identity", "exchanges", "elapsed_ms")


def configuration_path(module):
    """The file to apply: the given path, or the inline configuration written to a temp file."""
    config = module.params["config"]
    if isinstance(config, str):
        return config
    if not isinstance(config, dict):
        module.fail_json(msg="config must be a file path or a dictionary, not %s" % type(config).__name__)
    handle, path = tempfile.mkstemp(prefix="tarvex-config-", suffix=".json", dir=module.tmpdir)
    with os.fdopen(handle, "w", encoding="utf-8") as out:
        json.dump(config, out, indent=2)
    return path


def command_line(module, config_file):
    command = [executable_path(module), "apply", config_file, "--json"] + unit_options(module)
    if module.check_mode:
        command.append("--check")
    return command


def diff_text(changes, side):
    return "".join("%s: %s\n" % (change["path"], json.dumps(change.get(side), ensure_ascii=False))
                   for change in changes)


def unit_diff(document):
    changes = document.get("changes") or []
    device = document.get("device") or "unit"
    return {
        "before": diff_text(changes, "before"),
        "after": diff_text(changes, "after"),
        "before_header": "%s (unit)" % device,
        "after_header": "%s (configuration)" % device,
    }


def main():
    module = AnsibleModule(
        argument_spec=dict(config=dict(type="raw", required=True), **UNIT_ARGUMENTS, **BACKUP_ARGUMENTS),
        supports_check_mode=True,
    )
    backup = None
    if module.params["backup"] and not module.check_mode:
        backup = read_unit(module)[2]
    config_file = configuration_path(module)
    document, result = run_json(module, command_line(module, config_file))
    if backup is not None:
        result["__backup__"] = backup
    # Something may have been written before a failure (exit 3), so changed comes from the document.
    result["changed"] = bool(document.get("changed"))
    result.update((field, document[field]) for field in DOCUMENT_FIELDS if field in document)
    if module._diff:
        result["diff"] = unit_diff(document)
    # The temporary file's name means nothing to whoever wrote the play.
    inline = (config_file, "the inline configuration") if config_file != module.params["config"] else None
    fail_unless_ok(module, document, result, inline)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
