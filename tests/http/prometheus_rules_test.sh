#!/usr/bin/env bash
# The scrape configuration and the alert rules of docs/metrics.md, as the page
# shows them: promtool accepts both, and the rules fire on sample series
# (paper out, printer not answering, failures rising) and stay quiet otherwise.
# Usage: prometheus_rules_test.sh SOURCE_DIR
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The page's YAML blocks, in order: the configuration, then the rules.
python3 - "$1/docs/metrics.md" "$work" <<'PY'
import re, sys
blocks = re.findall(r"```yaml\n(.*?)```", open(sys.argv[1], encoding="utf-8").read(), re.S)
assert len(blocks) == 2, f"expected 2 yaml blocks, found {len(blocks)}"
open(f"{sys.argv[2]}/prometheus.yml", "w").write(blocks[0])
open(f"{sys.argv[2]}/kelunord-alerts.yml", "w").write(blocks[1])
PY
cd "$work"
promtool check rules kelunord-alerts.yml
promtool check config --syntax-only prometheus.yml

cat >rules-test.yml <<'YAML'
rule_files: [kelunord-alerts.yml]
evaluation_interval: 1m
tests:
  - interval: 1m
    input_series:
      - series: 'kelunord_printer_condition{condition="paper_out",instance="caixa-1",job="kelunord-monitor"}'
        values: '0 0 1 1 1 1'
      - series: 'kelunord_printer_condition{condition="paper_out",instance="caixa-2",job="kelunord-monitor"}'
        values: '0 0 0 0 0 0'
      - series: 'kelunord_printer_answering{instance="caixa-2",job="kelunord-monitor"}'
        values: '1 0 0 0 0 0'
      - series: 'kelunord_requests_total{transport="file",result="failed",instance="caixa-2",job="kelunord-monitor"}'
        values: '0 2 4 6 8 10'
      - series: 'kelunord_log_failures_total{code="COD001",instance="caixa-2",job="kelunord-monitor"}'
        values: '0 0 0 0 0 0'
      - series: 'kelunord_requests_total{transport="file",result="failed",instance="caixa-1",job="kelunord-monitor"}'
        values: '0 0 0 0 0 1'
      - series: 'kelunord_log_failures_total{code="COD001",instance="caixa-1",job="kelunord-monitor"}'
        values: '0 0 0 0 0 1'
    alert_rule_test:
      - eval_time: 5m
        alertname: KelunordPaperOut
        exp_alerts:
          - exp_labels: {severity: critical, condition: paper_out, instance: caixa-1, job: kelunord-monitor}
            exp_annotations: {summary: "Sem papel na impressora de caixa-1"}
      - eval_time: 5m
        alertname: KelunordPrinterNotAnswering
        exp_alerts:
          - exp_labels: {severity: critical, instance: caixa-2, job: kelunord-monitor}
            exp_annotations: {summary: "A impressora de caixa-2 não responde"}
      - eval_time: 1m
        alertname: KelunordPrinterNotAnswering
        exp_alerts: []
      - eval_time: 5m
        alertname: KelunordFailuresRising
        exp_alerts:
          - exp_labels: {severity: warning, instance: caixa-2}
            exp_annotations:
              summary: "Falhas em alta em caixa-2"
              description: "10 pedidos com falha ou erros do registro nos últimos 10 minutos."
YAML
promtool test rules rules-test.yml
